// Progress of a run as the builders report it: the spinner that turns while a face is cut into
// ears, and the backspaces that let each spinner character be overwritten. The builders write
// nothing themselves; generation hands them a Progress that shows it.
#ifndef AMBREL_PROGRESS_H
#define AMBREL_PROGRESS_H

class Progress {
public:
    virtual ~Progress() = default;
    // One spinner character, or the backspace that lets the next one overwrite it.
    virtual void Spin(char character) = 0;
    // A backspace that takes back the spinner character left standing when an ear search gave
    // up; it is shown at once.
    virtual void TakeBack() = 0;
};

// Progress on standard output. On a terminal each spinner character is flushed at once. Into a
// file or a pipe the characters go out with the rest of the console text: nobody sees them turn
// there, and flushing would cost a system call for each of them, two per ear, which for a long
// text takes longer than the cutting.
class ConsoleProgress : public Progress {
public:
    void Spin(char character) override;
    void TakeBack() override;
};

#endif
