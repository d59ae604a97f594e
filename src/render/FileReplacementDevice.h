#pragma once
// A Qt output device over a file replacement, for Qt writers that draw to a device
// (QPdfWriter): every write goes to the replacement, checked.
#include <QIODevice>
#include <exception>

namespace quentiva {

class TFileReplacement;

// Qt's PDF writer drops a failed write, so the device keeps the first failure and
// CheckComplete() raises it once the painter has ended. Open for writing from the
// start; the replacement must outlive the device.
class TFileReplacementDevice : public QIODevice {
public:
    explicit TFileReplacementDevice(TFileReplacement& out);
    // Raises the first failed write (the replacement's EQuentivaError with the reason),
    // or EQuentivaError when nothing was written at all.
    void CheckComplete() const;

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    TFileReplacement& fOut;
    std::exception_ptr fFailure;
    qint64 fWritten = 0;
};

}  // namespace quentiva
