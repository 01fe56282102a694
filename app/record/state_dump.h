// The --state dump: the frame layer writes the top-level keys; each screen
// that has state of its own adds a section while it has it.
#pragma once

#include <functional>
#include <string>

#include "app/record/json.h"

// Adds (or replaces) the section `key` ("battle", "menu"). The writer is
// called with the writer positioned after the key: it writes one value.
void SetStateSection(const std::string& key, std::function<void(JsonWriter&)> writer);
void ClearStateSection(const std::string& key);
// Writes every section present, as `"key": value` pairs, in the order set.
void WriteStateSections(JsonWriter& w);
