/*
 * Adapts a file replacement to Qt's write-only device interface: each write is forwarded to the
 * replacement, its first exception is stored, and CheckComplete rethrows that exception after
 * drawing.
 */
#include "render/FileReplacementDevice.h"

#include <string_view>

#include "foundation/FileReplacement.h"

namespace quentiva {

TFileReplacementDevice::TFileReplacementDevice(TFileReplacement& out) : fOut(out) {
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void TFileReplacementDevice::CheckComplete() const {
    if (fFailure) std::rethrow_exception(fFailure);
    // Zero bytes written also counts as failure.
    if (fWritten == 0) throw EQuentivaError("Cannot write \"" + fOut.FileName() + "\": nothing was drawn");
}

qint64 TFileReplacementDevice::readData(char*, qint64) { return -1; }

qint64 TFileReplacementDevice::writeData(const char* data, qint64 size) {
    // After one failure every later write fails too, so the stored exception stays the first.
    if (fFailure) return -1;
    try {
        fOut.Write(std::string_view(data, static_cast<std::size_t>(size)));
    } catch (...) {
        fFailure = std::current_exception();
        return -1;
    }
    fWritten += size;
    return size;
}

}  // namespace quentiva
