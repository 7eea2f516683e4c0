// The flat files of both kinds' file sets (the information, type and buffer files of payables
// and receivables, and the ledger's and inventory's flat files): one of them holds arbitrary
// bytes while the kind's flat files are opened and closed again, as a run does. What a close
// writes must open again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/user_interface.h"
#include "datafiles/flat_file.h"
#include "fuzz_support.h"
#include "payables/payables_files.h"
#include "receivables/receivables_files.h"
#include "subledger/file_set.h"

namespace {

namespace sl = qx::subledger;

// The kind's descriptor without its tables, so that only the flat files are opened.
sl::FileSetDescriptor FlatOnly(const sl::FileSetDescriptor& kind) {
  sl::FileSetDescriptor flat = kind;
  flat.tables.clear();
  flat.late_tables.clear();
  flat.open_order.clear();
  for (sl::OpenStep step : kind.open_order) {
    if (step != sl::OpenStep::kTables && step != sl::OpenStep::kLateTables &&
        step != sl::OpenStep::kAccounts) {
      flat.open_order.push_back(step);
    }
  }
  return flat;
}

constexpr const char* kFiles[] = {"APINFO.DAT", "APTYPE.DAT", "APTBUF.DAT", "ARINFO.DAT",
                                  "ARTYPE.DAT", "ARTBUF.DAT", "GLINFO.DAT", "GLBOOK.DAT",
                                  "ICINFO.DAT", "ICSUBW.DAT"};

// Opens and closes the set; false when the open refused a file.
bool OpenAndClose(const sl::FileSetDescriptor& descriptor) {
  sl::FileSet set(descriptor);
  try {
    set.Open();
  } catch (const qx::datafiles::FlatFileError&) {
    set.ForgetFlatFiles();
    set.Close();
    return false;
  }
  set.Close();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qx::fuzz::EnterScratchDirectory();
  static qx::common::ScriptedUserInterface ui;
  static qx::common::ScopedUserInterface scoped(&ui);
  ui.ClearCalls();
  static const sl::FileSetDescriptor payables = FlatOnly(qx::payables::PayablesFileSet());
  static const sl::FileSetDescriptor receivables = FlatOnly(qx::receivables::ReceivablesFileSet());

  qx::fuzz::Input input(data, size);
  const uint8_t choice = input.Byte();
  for (const char* name : kFiles) std::remove(name);
  const std::string file = kFiles[choice % std::size(kFiles)];
  qx::fuzz::WriteBytes(file, input.Rest());

  const sl::FileSetDescriptor& kind = (choice / 10) % 2 == 0 ? payables : receivables;
  if (OpenAndClose(kind)) {
    qx::fuzz::Require(OpenAndClose(kind), "what a close writes opens again");
  }
  return 0;
}
