// The user-interface port: the one way the code below the windows reports to the user. Every
// text is code page 874 bytes. The program's main sets the port (Qt windows, the console, or in
// tests a scripted port); the message helpers below go through it.
//
// Ending the program. After a fatal data error, or "No" to the interrupted-repair or the
// lock-conflict question, the run stops on the spot, nothing more is written to any data file,
// and the program exits. This is one mechanism for the whole program:
//   - EndProgram(code) first runs the cleanup hooks, newest first. A lower layer (the engine)
//     registers one that closes its open file blocks, so station bytes and locks are released
//     however the unwinding goes on.
//   - It then tells the port (OnProgramEnd) and throws ProgramEnd, which unwinds the run to the
//     program's main, or to the window's handler that started the run; that catches it and
//     exits with its code.
// ProgramEnd deliberately derives from nothing, so that the `catch (const std::exception&)` of
// an import run does not stop it.
#ifndef QX_COMMON_USER_INTERFACE_H_
#define QX_COMMON_USER_INTERFACE_H_

#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace qx::common {

// The facts the interrupted-repair question shows, as texts ready for display.
struct TemporaryFileFacts {
  std::string temporary_file;  // e.g. "APFILE01.SAV"
  std::string temporary_size;  // e.g. "100,000 byte(s)"
  std::string regular_size;    // e.g. "50,000 byte(s)"
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Shows an information message and returns once the user has seen it.
  virtual void ShowInformation(const std::string& text) = 0;
  // Shows an error message and returns once the user has seen it.
  virtual void ShowError(const std::string& text) = 0;
  // Shows an error message with a longer explanation under it (UTF-8 lines, e.g. the
  // error-message file's section of a fatal data error). A port that has a console, where the
  // explanation is printed anyway, shows only the message; that is the default.
  virtual void ShowErrorWithExplanation(const std::string& text, const std::string& explanation) {
    ShowError(text);
  }
  // Asks a yes/no question, `text` exactly as shown; true for yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Switches the busy (hourglass) cursor on or off.
  virtual void SetBusyCursor(bool busy) = 0;
  // Shows the wait window of the posting pass.
  virtual void ShowWaitWindow() = 0;
  // Closes the wait window.
  virtual void CloseWaitWindow() = 0;
  // Told before each row of the posting pass: `row` (1-based) of `rows` is being posted. Called
  // once per row, so a port must keep it cheap; by default nothing happens.
  virtual void ShowPostingProgress(int row, int rows) {}
  // Opens the import log at `path` for the user, without waiting; failures are not reported.
  virtual void OpenImportLog(const std::string& path) = 0;
  // Asks whether the temporary file of an interrupted repair is to be put back; true for yes.
  virtual bool AskRestoreTemporaryFile(const TemporaryFileFacts& facts) = 0;
  // Told just before the program ends with `exit_code`; by default nothing happens.
  virtual void OnProgramEnd(int exit_code) {}
};

// The current port: the one set last, or a console port answering no when none is set.
UserInterface& Ui();

// Makes `ui` the current port (not owned; nullptr goes back to the console default) and returns
// the previous one.
UserInterface* SetUserInterface(UserInterface* ui);

// Sets a port for the life of a scope, then puts the previous one back.
class ScopedUserInterface {
 public:
  explicit ScopedUserInterface(UserInterface* ui) : previous_(SetUserInterface(ui)) {}
  ~ScopedUserInterface() { SetUserInterface(previous_); }
  ScopedUserInterface(const ScopedUserInterface&) = delete;
  ScopedUserInterface& operator=(const ScopedUserInterface&) = delete;

 private:
  UserInterface* previous_;
};

// The question as the yes/no dialog shows it: "?" appended unless it ends in "?" or ".".
std::string QuestionText(std::string_view text);

// ShowInformation of the current port.
void ShowInformation(const std::string& text);
// ShowError of the current port.
void ShowError(const std::string& text);
// Asks QuestionText(text) through the current port; true for yes.
bool AskYesNo(std::string_view text);

// Thrown by EndProgram; carries the exit code to the program's main.
class ProgramEnd {
 public:
  explicit ProgramEnd(int exit_code) : exit_code_(exit_code) {}
  // The code the program exits with.
  int exit_code() const { return exit_code_; }

 private:
  int exit_code_;
};

// Ends the program: runs the cleanup hooks, tells the current port, and throws ProgramEnd.
[[noreturn]] void EndProgram(int exit_code);

// Registers `hook` to run when the program ends through EndProgram; returns its id. Hooks must
// not throw (an exception from one is swallowed) and run at most once per EndProgram.
int AddCleanupHook(std::function<void()> hook);

// Removes the hook of `id`; unknown ids are ignored.
void RemoveCleanupHook(int id);

// A cleanup hook registered for the life of a scope.
class ScopedCleanupHook {
 public:
  explicit ScopedCleanupHook(std::function<void()> hook) : id_(AddCleanupHook(std::move(hook))) {}
  ~ScopedCleanupHook() { RemoveCleanupHook(id_); }
  ScopedCleanupHook(const ScopedCleanupHook&) = delete;
  ScopedCleanupHook& operator=(const ScopedCleanupHook&) = delete;

 private:
  int id_;
};

// The console port of the command-line tools: messages on an output stream (stderr by
// default) in UTF-8, each line of a message kept, the first prefixed by "Information: ",
// "Error: " or "Question: "; questions answered by a fixed answer.
class ConsoleUserInterface : public UserInterface {
 public:
  explicit ConsoleUserInterface(bool answer_yes = false);
  ConsoleUserInterface(bool answer_yes, std::ostream& out);

  void ShowInformation(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void SetBusyCursor(bool busy) override {}
  void ShowWaitWindow() override {}
  void CloseWaitWindow() override {}
  // Prints "Import log: " and the log's path.
  void OpenImportLog(const std::string& path) override;
  // Prints the facts and the question as the dialog words them, and answers.
  bool AskRestoreTemporaryFile(const TemporaryFileFacts& facts) override;

 private:
  void Print(std::string_view prefix, const std::string& text);

  bool answer_yes_;
  std::ostream& out_;
};

// The port of the tests: records every call in order and answers questions from a queue.
class ScriptedUserInterface : public UserInterface {
 public:
  enum class Kind {
    kInformation,
    kError,
    kQuestion,
    kBusyCursorOn,
    kBusyCursorOff,
    kWaitWindowShown,
    kWaitWindowClosed,
    kExplanation,      // text: the explanation (UTF-8) under the error recorded just before
    kImportLogOpened,  // text: the path
    kRestoreQuestion,  // text: temporary file, temporary size, regular size, one per line
    kProgramEnd,       // text: the exit code in decimal
  };
  struct Call {
    Kind kind;
    std::string text;
    bool operator==(const Call&) const = default;
  };

  // Queues the answer to the next question (yes/no or restore); unqueued questions get no.
  void QueueAnswer(bool yes) { answers_.push_back(yes); }

  // Every call so far, in order.
  const std::vector<Call>& calls() const { return calls_; }
  // The texts of the calls of one kind, in order.
  std::vector<std::string> Texts(Kind kind) const;
  // Forgets the calls recorded so far (queued answers stay).
  void ClearCalls() { calls_.clear(); }

  void ShowInformation(const std::string& text) override;
  void ShowError(const std::string& text) override;
  // Records the error, then its explanation unless that is empty.
  void ShowErrorWithExplanation(const std::string& text, const std::string& explanation) override;
  bool AskYesNo(const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void ShowWaitWindow() override;
  void CloseWaitWindow() override;
  void OpenImportLog(const std::string& path) override;
  bool AskRestoreTemporaryFile(const TemporaryFileFacts& facts) override;
  void OnProgramEnd(int exit_code) override;

 private:
  bool NextAnswer();

  std::vector<Call> calls_;
  std::deque<bool> answers_;
};

}  // namespace qx::common

#endif  // QX_COMMON_USER_INTERFACE_H_
