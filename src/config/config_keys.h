// The keys of the two settings files and their reading and writing rules.
//
// ConfigurationFile lines: blanks at the start are dropped; empty lines, blank lines and lines
// beginning with ";" are skipped; the key (with its "=") is matched exactly, letter case
// included; the value is the rest of the line, unchanged; an empty value changes nothing; an
// unrecognised key is skipped; the last of several lines of one key wins.
//
// SharedSettingsFile lines: every blank is removed and ASCII letters become upper case, in the
// value too, before the same matching.
//
// Values: whole numbers are decimal (surrounding blanks allowed; anything else reads as 0);
// a flag is on for its one literal and off for anything else, unless its key gives a value
// only one effect.
#ifndef QX_CONFIG_CONFIG_KEYS_H_
#define QX_CONFIG_CONFIG_KEYS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/rewrite_table.h"

namespace qx::config {

// The value of a whole-number setting: decimal digits with an optional sign, blanks around them
// allowed; any other text reads as 0.
int32_t WholeNumberFromText(std::string_view text);

// Applies one line of the ConfigurationFile to `config`.
void ApplyConfigurationLine(std::string_view line, Configuration* config);

// Applies one line of the SharedSettingsFile to `config`.
void ApplySharedSettingsLine(std::string_view line, Configuration* config);

// The 58 lines that SaveConfiguration writes, in order, formatted from `config`; the keys that
// are removed when empty or off come as removals in that state.
std::vector<ConfigurationLine> WrittenConfigurationLines(const Configuration& config);

}  // namespace qx::config

#endif  // QX_CONFIG_CONFIG_KEYS_H_
