#include "DataFolder.h"

namespace velkora
{
namespace
{
constexpr const char* maker_folder = "Quillfen";
constexpr const char* product_folder = "Velkora";
}  // namespace

juce::File data_folder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile(maker_folder)
        .getChildFile(product_folder);
}
}  // namespace velkora
