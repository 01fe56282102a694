// Descriptions of the error numbers start-up can meet.
#pragma once

#include <cstdint>
#include <span>

struct ErrorTextRow {
    int32_t number;
    const char* text;
};

// The table DirectDrawErrorText looks numbers up in, in its order.
std::span<const ErrorTextRow> ErrorTextTable();
