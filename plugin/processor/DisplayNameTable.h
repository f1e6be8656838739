#pragma once

#include <array>

namespace velkora
{
struct DisplayNameRow
{
    const char* parameter_id;
    const char* display_name;
};

constexpr int DISPLAY_NAME_ROW_COUNT = 332;

// Which parameters the host sees, in which order, under which names.
extern const std::array<DisplayNameRow, DISPLAY_NAME_ROW_COUNT> display_name_table;
}  // namespace velkora
