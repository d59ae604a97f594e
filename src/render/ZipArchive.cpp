/*
 * Reads and writes zip archives held wholly in memory, using zlib for raw deflate and CRC-32.
 * Reading finds the end record and follows the central directory to each local header, then
 * unpacks every member and checks its size and checksum. Writing appends each local header and its
 * data, builds the central directory in a second buffer, and finally adds that directory and the
 * end record. TReader bounds-checks every field and slice, so truncated input becomes an
 * EQuentivaError. Only stored and deflated members are read, and all sizes and offsets are kept to
 * 32 bits.
 */
#include "render/ZipArchive.h"

#include <zlib.h>

#include <QDateTime>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

// Record signatures and fixed header sizes from the zip format.
constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t DirectorySignature = 0x02014b50;
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr int LocalHeaderSize = 30;
constexpr int DirectoryEntrySize = 46;
constexpr int EndRecordSize = 22;
constexpr std::uint16_t Stored = 0;
constexpr std::uint16_t Deflated = 8;

// Every reading error shares this message prefix.
[[noreturn]] void Damaged(const std::string& why) {
    throw EQuentivaError("The document's zip archive is damaged: " + why);
}

// Little-endian fields read with their bounds checked.
class TReader {
public:
    explicit TReader(const QByteArray& bytes) : fBytes(bytes) {}
    // Values are assembled from single bytes, so the host's byte order does not matter.
    std::uint32_t U16(qsizetype at) const { return Byte(at) | Byte(at + 1) << 8; }
    std::uint32_t U32(qsizetype at) const { return U16(at) | U16(at + 2) << 16; }
    QByteArray Slice(qsizetype at, qsizetype length) const {
        // length is compared with the space left after at, rather than summing at + length, so the
        // sum cannot overflow.
        if (at < 0 || length < 0 || at > fBytes.size() || length > fBytes.size() - at) Damaged("a member runs past its end");
        return fBytes.mid(at, length);
    }

private:
    std::uint32_t Byte(qsizetype at) const {
        if (at < 0 || at >= fBytes.size()) Damaged("a header runs past its end");
        return static_cast<unsigned char>(fBytes[at]);
    }
    const QByteArray& fBytes;
};

// zlib's crc32 takes uInt lengths, so the data is fed to it in chunks of at most 1 GiB.
std::uint32_t Checksum(const QByteArray& data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* bytes = reinterpret_cast<const Bytef*>(data.constData());
    for (qsizetype done = 0; done < data.size();) {
        const auto chunk = static_cast<uInt>(std::min<qsizetype>(data.size() - done, 1 << 30));
        crc = crc32(crc, bytes + done, chunk);
        done += chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// The output is sized from the directory's uncompressed size. A single Z_FINISH call succeeds only
// if the stream ends having produced exactly that many bytes.
QByteArray Inflate(const QByteArray& packed, std::uint32_t size) {
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    z_stream stream{};
    // Negative window bits select raw deflate with no zlib header, which is how zip stores its
    // data.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) Damaged("cannot start inflating");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != size) Damaged("a member does not inflate to its size");
    return out;
}

QByteArray Deflate(const QByteArray& data) {
    // Sizes go into 32-bit header fields, hence the 4 GiB limit.
    if (static_cast<std::uint64_t>(data.size()) >= std::numeric_limits<std::uint32_t>::max())
        throw EQuentivaError("The document is too large for a zip archive of 4 GiB");
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EQuentivaError("Cannot compress the document");
    // deflateBound gives a buffer large enough for the single Z_FINISH call below to complete.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw EQuentivaError("Cannot compress the document");
    // Shrinks the buffer to the compressed length actually produced.
    out.truncate(static_cast<qsizetype>(produced));
    return out;
}

// Little-endian: the low byte is written first.
void Put16(QByteArray& out, std::uint32_t value) {
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

void Put32(QByteArray& out, std::uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

// 0xFFFFFFFF is refused too, since in zip headers that value marks Zip64 fields.
std::uint32_t Fits32(qsizetype value) {
    if (value < 0 || static_cast<std::uint64_t>(value) >= std::numeric_limits<std::uint32_t>::max())
        throw EQuentivaError("The document is too large for a zip archive of 4 GiB");
    return static_cast<std::uint32_t>(value);
}

// Name lengths and member counts are 16-bit fields.
std::uint32_t Fits16(qsizetype value) {
    if (value < 0 || value > 0xffff) throw EQuentivaError("The document has too many or too long names for a zip archive");
    return static_cast<std::uint32_t>(value);
}

// rfind at position 0 is a prefix test, so this matches "mimetype" and every name under Pictures/.
bool StoredAsIs(const std::string& name) { return name == "mimetype" || name.rfind("Pictures/", 0) == 0; }

}  // namespace

std::vector<TZipMember> ReadZipArchive(const QByteArray& archive) {
    const TReader in(archive);
    // The end record, at most a comment's length before the end.
    qsizetype end = -1;
    // The end record is 22 bytes followed by a comment of at most 65535 bytes. The search
    // therefore runs backwards from the last possible start and stops at the match nearest the
    // end.
    for (qsizetype at = archive.size() - EndRecordSize; at >= 0 && at >= archive.size() - EndRecordSize - 0xffff; --at)
        if (in.U32(at) == EndSignature) {
            end = at;
            break;
        }
    if (end < 0) Damaged("no directory");
    // Reads the total entry count at offset 10 and the directory's start at offset 16.
    const std::uint32_t count = in.U16(end + 10);
    qsizetype entry = in.U32(end + 16);
    std::vector<TZipMember> members;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (in.U32(entry) != DirectorySignature) Damaged("a directory entry is missing");
        const std::uint32_t method = in.U16(entry + 10);
        const std::uint32_t crc = in.U32(entry + 16);
        const std::uint32_t packedSize = in.U32(entry + 20);
        const std::uint32_t size = in.U32(entry + 24);
        const std::uint32_t nameLength = in.U16(entry + 28);
        const std::uint32_t extraLength = in.U16(entry + 30);
        const std::uint32_t commentLength = in.U16(entry + 32);
        const qsizetype local = in.U32(entry + 42);
        TZipMember member;
        member.Name = in.Slice(entry + DirectoryEntrySize, nameLength).toStdString();
        if (in.U32(local) != LocalHeaderSignature) Damaged("the header of \"" + member.Name + "\" is missing");
        // Data starts after the local header's own name and extra field, whose lengths can differ
        // from the directory's.
        const qsizetype data = local + LocalHeaderSize + in.U16(local + 26) + in.U16(local + 28);
        // The compressed size is taken from the directory entry, not from the local header.
        const QByteArray packed = in.Slice(data, packedSize);
        if (method == Stored)
            member.Data = packed;
        else if (method == Deflated)
            member.Data = Inflate(packed, size);
        else
            Damaged("\"" + member.Name + "\" is packed in an unknown way");
        // Stored members are checked against size and checksum as well.
        if (static_cast<std::uint32_t>(member.Data.size()) != size || Checksum(member.Data) != crc)
            Damaged("the checksum of \"" + member.Name + "\" is wrong");
        members.push_back(std::move(member));
        // Each directory entry is followed by its variable-length name, extra field and comment.
        entry += DirectoryEntrySize + nameLength + extraLength + commentLength;
    }
    return members;
}

QByteArray WriteZipArchive(const std::vector<TZipMember>& members) {
    const QDateTime now = QDateTime::currentDateTime();
    // The time is in MS-DOS format: hour<<11 | minute<<5 | second/2. For example, 14:30:10 gives
    // 28672 + 960 + 5 = 29637.
    const std::uint32_t time = static_cast<std::uint32_t>(now.time().hour() << 11 | now.time().minute() << 5 |
                                                          now.time().second() / 2);
    // The year counts from 1980, and earlier years are clamped to 0.
    const std::uint32_t date = static_cast<std::uint32_t>(std::max(now.date().year() - 1980, 0) << 9 |
                                                          now.date().month() << 5 | now.date().day());
    QByteArray out;
    QByteArray directory;
    // The members are copied so that the caller's vector is left untouched. stable_partition moves
    // only "mimetype" forward and keeps the rest in the given order.
    auto ordered = members;
    // The format's signature comes first, uncompressed, so that its bytes sit at a
    // known place.
    std::stable_partition(ordered.begin(), ordered.end(), [](const TZipMember& m) { return m.Name == "mimetype"; });
    for (const TZipMember& member : ordered) {
        const bool stored = StoredAsIs(member.Name);
        const QByteArray packed = stored ? member.Data : Deflate(member.Data);
        // The checksum and the uncompressed size both come from the original data.
        const std::uint32_t crc = Checksum(member.Data);
        const QByteArray name = QByteArray::fromStdString(member.Name);
        // The local header's offset, which the directory entry records.
        const std::uint32_t offset = Fits32(out.size());
        // One lambda writes both the local header and the directory entry, so their shared fields
        // always agree. The central form adds version-made-by and the trailing fields.
        const auto header = [&](QByteArray& to, bool central) {
            Put32(to, central ? DirectorySignature : LocalHeaderSignature);
            if (central) Put16(to, 20);  // made by: version 2.0
            Put16(to, 20);               // needed to extract: version 2.0
            Put16(to, 0x0800);           // names in UTF-8
            Put16(to, stored ? Stored : Deflated);
            Put16(to, time);
            Put16(to, date);
            Put32(to, crc);
            Put32(to, Fits32(packed.size()));
            Put32(to, Fits32(member.Data.size()));
            Put16(to, Fits16(name.size()));
            Put16(to, 0);  // no extra field
            if (central) {
                Put16(to, 0);  // no comment
                Put16(to, 0);  // disk
                Put16(to, 0);  // internal attributes
                Put32(to, 0);  // external attributes
                Put32(to, offset);
            }
            to.append(name);
        };
        header(out, false);
        out.append(packed);
        header(directory, true);
    }
    const std::uint32_t directoryOffset = Fits32(out.size());
    out.append(directory);
    // The end record holds disk numbers 0, then the entry counts for this disk and in total, then
    // the directory's size and offset, and an empty comment.
    Put32(out, EndSignature);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, Fits16(static_cast<qsizetype>(ordered.size())));
    Put16(out, Fits16(static_cast<qsizetype>(ordered.size())));
    Put32(out, Fits32(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

}  // namespace quentiva
