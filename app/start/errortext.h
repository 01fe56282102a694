// Descriptions of the error numbers start-up can meet.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct ErrorTextRow {
    int32_t number;
    const char* text;
};

// The description of error `number`.
std::string DirectDrawErrorText(int32_t number);

// The table DirectDrawErrorText looks numbers up in, in its order.
std::span<const ErrorTextRow> ErrorTextTable();
