// The data-file access layer: how the imports use the company's tables. It opens a table,
// making it when it is missing; adds a record together with all its keys, or leaves no trace;
// rewrites a live record under locks; reads records and finds keys. While other stations hold
// locks it retries quietly, and after 900 conflicts in a row it asks the user whether to go on.
// Errors it cannot get past end the program (fatal_error.h).
//
// Every call sets DataOk, the one result flag: false on entry, true only when the call
// succeeded. The engine's error number stays in isam::EngineStatus.
#ifndef QX_DATAFILES_DATA_ACCESS_H_
#define QX_DATAFILES_DATA_ACCESS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "isam/file_block.h"

namespace qx::datafiles {

// The largest record length a table may have.
inline constexpr int32_t kMaxRecordLength = 6000;

// The longest key text; longer ones are cut.
inline constexpr size_t kMaxKeyLength = 100;

// Lock conflicts in a row that are retried before the user is asked.
inline constexpr int32_t kConflictsBeforeAsking = 900;

// The result of the last call of this layer.
extern bool DataOk;

// Builds the key text of key `key_number` (1..keyCount) of `record`; texts over 100 bytes are
// cut by the layer.
using KeyTextFunction = std::function<std::string(std::span<const uint8_t> record, int key_number)>;

// Receives the status text of each table being opened.
using StatusTextHook = std::function<void(const std::string& text)>;

// What the run that opens the tables does before the program ends over a table that cannot be
// opened (the import run switches the company's automatic choice off, so that a company whose
// data cannot be opened is not chosen again without asking).
using OpenFailureHook = std::function<void()>;

// The save-mode switch: the save mode tables are opened in. On by default; the imports switch
// it off before opening their tables.
void SetSaveMode(bool on);
bool SaveMode();

// The flush-after-update switch: on by default. While it is on and save mode is off, every add
// and update ends by flushing the table.
void SetFlushAfterUpdate(bool on);
bool FlushAfterUpdate();

// Sets the hook that receives status texts (nullptr: a hook that does nothing).
void SetStatusTextHook(StatusTextHook hook);

// Sets the hook run before the program ends over a table that cannot be made or opened, or whose
// record length is wrong (nullptr: nothing is done); returns the previous one.
OpenFailureHook SetOpenFailureHook(OpenFailureHook hook);

// The retry rule after an engine call: false (and the conflict count reset) when the call
// succeeded or failed other than by a lock conflict; true for the first 900 conflicts in a row,
// so that the caller tries again. On the 901st, with `ask`, the user is asked whether to go on:
// yes resets the count and returns true; no ends the program. Without `ask` it gives up.
bool RetryPrompt(bool ask);

// The number of lock conflicts in a row counted so far.
int32_t ConflictCount();

// Opens table `name` (base name without extension, "~" first for a temporary table) for
// network use into *handle, after the interrupted-repair checks. A missing table is made with
// `record_length`, `key_count` and `key_block` first. Ends the program, with its messages, when
// record_length exceeds 6000, when the table cannot be made or opened (after the open-failure
// hook), or when the table's record length is not `record_length`.
void OpenDataFile(isam::DataFileHandle* handle, std::string_view name, int32_t record_length,
                  int key_count, const isam::KeyBlock& key_block);

// Adding, rewriting, reading and finding end the program through FatalDataError when the engine
// fails with an error of the fatal class (a failed read or write, a damaged table): DataOk false
// is kept for what a caller can go on from (a key not found, a duplicate key, a record freed
// meanwhile, a lock conflict). An error in the middle of a change under the table's lock leaves
// the engine as it stands (FatalDataErrorInChange), so the table keeps its modified flag.

// Closes the table; *handle becomes nullptr on success.
void CloseDataFile(isam::DataFileHandle* handle);

// Adds `record` (the table's record length) with its keys 1..key_count, under the table's lock,
// and sets *reference to it. When a key cannot be added, the keys added before it and the
// record are removed again and DataOk stays false; when that removal fails, the program ends.
void AddDataRecord(isam::DataFileHandle handle, const KeyTextFunction& key_text, int key_count,
                   int32_t* reference, std::span<const uint8_t> record);

// Rewrites the live record `reference` with `record`, under its record lock and the table's
// lock, retrying lock conflicts like the other calls. A record freed in the meantime (its first
// four bytes not zero) is left alone, with DataOk false.
void UpdateDataRecord(isam::DataFileHandle handle, int32_t reference,
                      std::span<const uint8_t> record);

// Reads record `reference` into `record` (at least the table's record length).
void ReadDataRecord(isam::DataFileHandle handle, int32_t reference, std::span<uint8_t> record);

// Finds `key` (cut to 100 bytes) in index `key_number` and sets *reference; a key that is not
// there gives DataOk false at once.
void FindDataKey(isam::DataFileHandle handle, int key_number, int32_t* reference,
                 std::string_view key);

// `text` cut to `width` characters, or filled with spaces on the right up to `width`.
std::string PadText(std::string_view text, int width);

// Appends PadText(text, width) to *key without a text of its own: key texts are built per key
// of every record added, so they are built in one string.
void AppendPadded(std::string* key, std::string_view text, int width);

}  // namespace qx::datafiles

#endif  // QX_DATAFILES_DATA_ACCESS_H_
