#pragma once
// Zip archives in memory, as OpenDocument files are packed: read every member, and
// write members back with "mimetype" first and uncompressed, as the format requires.
#include <QByteArray>
#include <string>
#include <vector>

namespace quentiva {

struct TZipMember {
    std::string Name;
    QByteArray Data;
};

// The members of the archive in the order of its directory. Raises EQuentivaError when
// the archive is damaged, a member's checksum is wrong or its compression unknown.
std::vector<TZipMember> ReadZipArchive(const QByteArray& archive);

// The members as a zip archive, in the order given: "mimetype" and pictures stored as
// they are (pictures are compressed already), everything else deflated.
QByteArray WriteZipArchive(const std::vector<TZipMember>& members);

}  // namespace quentiva
