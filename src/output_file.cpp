#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <system_error>
#include <thread>

// A buffer on the file's descriptor that holds back its first write until the file has been
// emptied. Every insertion into an empty buffer passes through overflow() or xsputn(), so
// waiting in those two is waiting before any byte reaches the file.
class OutputFile::Buffer : public __gnu_cxx::stdio_filebuf<char> {
public:
    explicit Buffer(int descriptor)
        : __gnu_cxx::stdio_filebuf<char>(descriptor, std::ios::out | std::ios::binary) {}
    ~Buffer() override { waitForEmptying(); }

    // Empties the file, on a thread of its own when one can be started.
    void empty(int descriptor) {
        try {
            emptier = std::thread([this, descriptor] { emptied = ftruncate(descriptor, 0) == 0; });
        } catch (const std::system_error&) {
            emptied = ftruncate(descriptor, 0) == 0;
        }
    }
    // Waits until the file is empty; false when it could not be emptied.
    bool waitForEmptying() {
        if (emptier.joinable()) emptier.join();
        return emptied;
    }

protected:
    int_type overflow(int_type c) override {
        if (!waitForEmptying()) return traits_type::eof();
        return __gnu_cxx::stdio_filebuf<char>::overflow(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (!waitForEmptying()) return 0;
        return __gnu_cxx::stdio_filebuf<char>::xsputn(s, n);
    }

private:
    std::thread emptier;
    bool emptied = true;  // written by `emptier` before it is joined
};

OutputFile::OutputFile() : stream(nullptr) {}

OutputFile::~OutputFile() = default;

bool OutputFile::Open(const std::string& name) {
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) return false;
    buffer.reset(new Buffer(descriptor));
    // Only a regular file holds bytes of its own to cut away; cutting a device, a pipe or a
    // terminal does nothing, as opening it with truncation would.
    struct stat status;
    if (fstat(descriptor, &status) != 0 || (S_ISREG(status.st_mode) && status.st_size > 0))
        buffer->empty(descriptor);
    stream.rdbuf(buffer.get());
    stream.clear();
    return true;
}

std::ostream& OutputFile::Stream() { return stream; }

bool OutputFile::Close() {
    if (!buffer) return false;
    stream.flush();
    const bool emptied = buffer->waitForEmptying();
    const bool closed = buffer->close() != nullptr;
    return emptied && closed && !stream.fail();
}
