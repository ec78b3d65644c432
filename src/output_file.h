// The file a run writes. It is opened, and so checked, before the text is generated; what an
// earlier run left in it is cut away on a thread of its own while the text is generated (cutting
// a large file takes the file system a while), and the first byte written waits for that.
#ifndef AMBREL_OUTPUT_FILE_H
#define AMBREL_OUTPUT_FILE_H

#include <memory>
#include <ostream>
#include <string>

class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `name` for writing, creating it when it does not exist and emptying it when it does;
    // false when it cannot be opened.
    bool Open(const std::string& name);
    // Where the writers write, in binary: the bytes they make are the bytes in the file.
    std::ostream& Stream();
    // Writes what is still buffered and closes the file (the file is empty by then, whatever was
    // written); false when the file could not be emptied, written or closed.
    bool Close();

    class Buffer;

private:
    std::unique_ptr<Buffer> buffer;
    std::ostream stream;
};

#endif
