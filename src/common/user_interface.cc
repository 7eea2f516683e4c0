/*
 * Keeps the current user-interface port in a file-level pointer and falls back to a console port
 * that answers no, and the message helpers all go through Ui(). EndProgram runs the registered
 * cleanup hooks newest first, tells the port, then throws ProgramEnd. A flag makes a nested
 * EndProgram skip straight to the throw. The console port prints each line of a message as UTF-8,
 * with a prefix on the first line only. The scripted port records each call with its kind and
 * answers questions from a queue.
 */
#include "common/user_interface.h"

#include <iostream>
#include <utility>

#include "common/cp874.h"

namespace qx::common {
namespace {

// Not owned. While it is null, Ui() returns the fallback console port. SetUserInterface swaps it
// and hands back the old value.
UserInterface* current_ui = nullptr;

// The id lets RemoveCleanupHook find the hook. Ids come from next_hook_id, start at 1 and only
// increase.
struct CleanupHook {
  int id;
  std::function<void()> run;
};

// The vector is built on the first call, so it exists whenever a hook is first added.
std::vector<CleanupHook>& CleanupHooks() {
  static std::vector<CleanupHook> hooks;
  return hooks;
}

int next_hook_id = 1;
// True only while EndProgram runs the hooks and the port's OnProgramEnd. A hook that calls
// EndProgram then throws at once, and RunCleanupHooks swallows that throw.
bool program_ending = false;

// Runs every hook, newest first, from a copy: a hook may remove itself or others.
void RunCleanupHooks() {
  std::vector<CleanupHook> hooks = CleanupHooks();
  for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook) {
    try {
      hook->run();
    } catch (...) {
      // Ending must go on whatever a hook does; a nested EndProgram lands here too.
    }
  }
}

}  // namespace

// Built on first use with no answer and stderr, so code that sets no port still reports to the
// console.
UserInterface& Ui() {
  static ConsoleUserInterface fallback;
  return current_ui != nullptr ? *current_ui : fallback;
}

UserInterface* SetUserInterface(UserInterface* ui) { return std::exchange(current_ui, ui); }

std::string QuestionText(std::string_view text) {
  std::string question(text);
  // "Delete" becomes "Delete?" and "Go on." stays as it is. An empty text becomes "?".
  if (question.empty() || (question.back() != '?' && question.back() != '.')) question += '?';
  return question;
}

void ShowInformation(const std::string& text) { Ui().ShowInformation(text); }

void ShowError(const std::string& text) { Ui().ShowError(text); }

bool AskYesNo(std::string_view text) { return Ui().AskYesNo(QuestionText(text)); }

void EndProgram(int exit_code) {
  if (!program_ending) {
    program_ending = true;
    RunCleanupHooks();
    try {
      Ui().OnProgramEnd(exit_code);
    } catch (...) {
      // The port cannot stop the end either.
    }
    // Reset so that a later EndProgram runs the hooks again, once ProgramEnd has been caught by a
    // window handler and the program keeps running.
    program_ending = false;
  }
  // Reached on both paths, so a nested call also unwinds instead of returning.
  throw ProgramEnd(exit_code);
}

int AddCleanupHook(std::function<void()> hook) {
  int id = next_hook_id++;
  CleanupHooks().push_back({id, std::move(hook)});
  return id;
}

void RemoveCleanupHook(int id) {
  // Removes every hook with this id. An id that is not found changes nothing.
  std::erase_if(CleanupHooks(), [id](const CleanupHook& hook) { return hook.id == id; });
}

ConsoleUserInterface::ConsoleUserInterface(bool answer_yes)
    : ConsoleUserInterface(answer_yes, std::cerr) {}

ConsoleUserInterface::ConsoleUserInterface(bool answer_yes, std::ostream& out)
    : answer_yes_(answer_yes), out_(out) {}

void ConsoleUserInterface::ShowInformation(const std::string& text) {
  Print("Information: ", text);
}

void ConsoleUserInterface::ShowError(const std::string& text) { Print("Error: ", text); }

bool ConsoleUserInterface::AskYesNo(const std::string& text) {
  Print("Question: ", text);
  return answer_yes_;
}

void ConsoleUserInterface::OpenImportLog(const std::string& path) { Print("Import log: ", path); }

bool ConsoleUserInterface::AskRestoreTemporaryFile(const TemporaryFileFacts& facts) {
  // Converted once with Tis into the code page 874 form that Print turns back into UTF-8.
  static const std::string kFound = Tis("แฟ้มข้อมูลที่ตรวจพบ: ");
  static const std::string kTemporarySize = Tis("ขนาดของ .SAV หรือ .IX~: ");
  static const std::string kRegularSize = Tis("ขนาดของ .DAT หรือ .IX: ");
  static const std::string kQuestion = Tis("ท่านต้องการเปลี่ยนแฟ้มชั่วคราวกลับมาเป็นแฟ้มข้อมูลปกติ?");
  // Print splits this at each "\n", so the file, both sizes and the question each go on their own
  // line, and only the first line gets the prefix.
  Print("Question: ", kFound + facts.temporary_file + "\n" + kTemporarySize + facts.temporary_size +
                          "\n" + kRegularSize + facts.regular_size + "\n" + kQuestion);
  return answer_yes_;
}

// Each line of the text on a line of its own (CR LF or LF between them), the first prefixed.
void ConsoleUserInterface::Print(std::string_view prefix, const std::string& text) {
  std::string_view rest = text;
  out_ << prefix;
  for (;;) {
    // When no "\n" is left, end is npos and substr takes the whole rest as the last line. For
    // "a\r\nb" the output is "a" then "b". A trailing "\n" prints one empty last line.
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out_ << Cp874ToUtf8(line) << '\n';
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  out_.flush();
}

std::vector<std::string> ScriptedUserInterface::Texts(Kind kind) const {
  std::vector<std::string> texts;
  for (const Call& call : calls_) {
    if (call.kind == kind) texts.push_back(call.text);
  }
  return texts;
}

void ScriptedUserInterface::ShowInformation(const std::string& text) {
  calls_.push_back({Kind::kInformation, text});
}

void ScriptedUserInterface::ShowError(const std::string& text) {
  calls_.push_back({Kind::kError, text});
}

void ScriptedUserInterface::ShowErrorWithExplanation(const std::string& text,
                                                     const std::string& explanation) {
  ShowError(text);
  // An empty explanation is not recorded, so a test sees only the kError call.
  if (!explanation.empty()) calls_.push_back({Kind::kExplanation, explanation});
}

bool ScriptedUserInterface::AskYesNo(const std::string& text) {
  calls_.push_back({Kind::kQuestion, text});
  return NextAnswer();
}

void ScriptedUserInterface::SetBusyCursor(bool busy) {
  calls_.push_back({busy ? Kind::kBusyCursorOn : Kind::kBusyCursorOff, ""});
}

void ScriptedUserInterface::ShowWaitWindow() { calls_.push_back({Kind::kWaitWindowShown, ""}); }

void ScriptedUserInterface::CloseWaitWindow() { calls_.push_back({Kind::kWaitWindowClosed, ""}); }

void ScriptedUserInterface::OpenImportLog(const std::string& path) {
  calls_.push_back({Kind::kImportLogOpened, path});
}

bool ScriptedUserInterface::AskRestoreTemporaryFile(const TemporaryFileFacts& facts) {
  // The three facts are joined with "\n", in the order that Kind::kRestoreQuestion documents.
  calls_.push_back({Kind::kRestoreQuestion, facts.temporary_file + "\n" + facts.temporary_size +
                                                "\n" + facts.regular_size});
  return NextAnswer();
}

void ScriptedUserInterface::OnProgramEnd(int exit_code) {
  calls_.push_back({Kind::kProgramEnd, std::to_string(exit_code)});
}

bool ScriptedUserInterface::NextAnswer() {
  // An empty queue answers no, the same as the default console port.
  if (answers_.empty()) return false;
  bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace qx::common
