// Texts at the screen's edge. Inside the system every text is code page 874 (or a UTF-8 path);
// the windows hold QString. These are the only conversions between the two.
#ifndef QX_UI_TEXT_H_
#define QX_UI_TEXT_H_

#include <QString>
#include <string>
#include <string_view>

namespace qx::ui {

// A code page 874 text of the system as shown on screen.
QString FromCp874(std::string_view text);

// A UTF-8 text (a path, or a text of the company window's model) as shown on screen.
QString FromUtf8(std::string_view text);

// A text typed or shown on screen as UTF-8.
std::string ToUtf8(const QString& text);

// A whole number with "," between its thousands, e.g. 100,000.
QString WithThousands(long long value);

}  // namespace qx::ui

#endif  // QX_UI_TEXT_H_
