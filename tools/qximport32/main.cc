// qximport32: the import program with its windows. See src/ui/program.h.
#include "ui/program.h"

int main(int argc, char** argv) { return qx::ui::RunQxImport32(argc, argv); }
