/*
 * Converts system texts (code page 874, by way of UTF-8) and UTF-8 texts to QString and back, and
 * formats whole numbers with thousands separators.
 */
#include "ui/text.h"

#include "common/cp874.h"

namespace qx::ui {

QString FromCp874(std::string_view text) { return FromUtf8(common::Cp874ToUtf8(text)); }

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

QString WithThousands(long long value) {
  QString digits = QString::number(value < 0 ? -value : value);
  // Example: 1234567 gets commas inserted at 4 and then at 1, giving 1,234,567.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u',');
  return value < 0 ? QStringLiteral("-") + digits : digits;
}

}  // namespace qx::ui
