#pragma once

#include "data/SectionTheme.h"

#include "parameters/Parameter.h"

namespace velkora
{
// The editor's colour sets and its five interface switches as plain data, so
// that settings and theme files work without a window; the editor's look and
// feel draws with them.
class LookAndFeelSettings
{
public:
    LookAndFeelSettings();

    // The embedded default theme ("DARK") read over the built-in defaults.
    void load_default_theme();

    SectionThemes themes;
    BoolParameter is_global_user_return;
    BoolParameter is_global_factory_return;
    BoolParameter is_global_program_return;
    BoolParameter is_global_undo_return;
    BoolParameter show_values_always;
};
}  // namespace velkora
