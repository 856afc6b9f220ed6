#pragma once

#include <QByteArray>
#include <QString>

// File names and paths as the lists, captions and text boxes show them. A name is any bytes but '/'
// and NUL; what the program shows must neither cut it nor hide a difference.
namespace noms {

// Bytes that are not UTF-8 as U+FFFD, then the control characters visible (see below).
QString visible(const QByteArray& brut);
// Control characters written as C escapes: \n, \t, \r, others \xHH (DEL is \x7f). The control
// pictures of U+2400 would keep one glyph per character, but none of the fonts the windows use has
// them, so they would show as empty boxes; escapes read in any font and say which character it is.
QString visible(const QString& text);

} // namespace noms
