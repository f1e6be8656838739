/*
 * Builds the per-user data path from two fixed names; creating the folder on disk is left to the
 * callers.
 */
#include "files/DataFolder.h"

namespace velkora
{
namespace
{
constexpr const char* MAKER_FOLDER = "Quillfen";
constexpr const char* PRODUCT_FOLDER = "Velkora";
}  // namespace

juce::File data_folder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile(MAKER_FOLDER)
        .getChildFile(PRODUCT_FOLDER);
}
}  // namespace velkora
