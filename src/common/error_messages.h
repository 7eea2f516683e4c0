// The error-message file QXERROR.MSG: longer explanations of the engine's error numbers, which
// the access layer prints when it meets a fatal data error.
//
// The file is code page 874 text, lines ended by CR LF or LF, made of sections. A section starts
// with a marker line, "%ERROR%" and the number in decimal (e.g. "%ERROR%9903"), and runs to the
// next line whose first 7 characters are "%ERROR%", or to the end of the file. Lines before the
// first marker belong to no section.
#ifndef QX_COMMON_ERROR_MESSAGES_H_
#define QX_COMMON_ERROR_MESSAGES_H_

#include <iostream>
#include <string>

namespace qx::common {

// Sets the folder that holds QXERROR.MSG: the program's start-up directory. Until it is set,
// or when it is set to "", the file is looked for in the current directory.
void SetErrorMessageDirectory(std::string directory);

// Writes the lines of the section for `number` to `out` in UTF-8, each followed by a line end.
// Writes nothing when the file cannot be read or has no such section. The current directory is
// not changed.
void PrintErrorText(int number, std::ostream& out = std::cout);

}  // namespace qx::common

#endif  // QX_COMMON_ERROR_MESSAGES_H_
