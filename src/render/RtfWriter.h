#pragma once
// Rich Text Format for word processors, written by walking the laid-out document:
// font and colour tables, paragraphs with their alignment, weight and size, tables
// with the column widths, row heights and shading they have on the page, rules as
// paragraph borders, pictures as JPEG, and a page break before each report.
#include <QString>
#include <string>

#include "render/ReportDocument.h"

QT_BEGIN_NAMESPACE
class QTextDocument;
QT_END_NAMESPACE

namespace quentiva {

class TFileReplacement;

// Text as RTF: "\", "{" and "}" escaped, tabs, line breaks and non-breaking spaces as
// their control words, every character beyond ASCII as "\uN?" (N the signed 16-bit
// value of each UTF-16 unit, so characters above U+FFFF become a surrogate pair).
std::string RtfEscape(const QString& text);

// The document as RTF on the page set-up's paper and margins.
std::string DocumentToRtf(QTextDocument& doc, const TPageSetup& page);

// Writes DocumentToRtf to the file, or into a replacement the caller commits; raises
// EQuentivaError with the reason when it cannot, leaving the old file as it was.
void WriteRtf(QTextDocument& doc, const TPageSetup& page, const std::string& fileName);
void WriteRtf(QTextDocument& doc, const TPageSetup& page, TFileReplacement& out);

}  // namespace quentiva
