/*
 * Guards the handling of named files: a name is checked before it becomes a path, a write replaces
 * its target by a rename, and a removal is a move into the trash folder. The XML writer turns its
 * document into text and hands it to the text writer, so both fail the same way. The temporary
 * beside the target gets a dot name, which the folder listing skips.
 */
#include "files/SafeFiles.h"

#include "files/DataFolder.h"
#include "files/XmlLimits.h"

namespace velkora
{
namespace
{
constexpr int WRAP_COLUMNS = 60;
constexpr juce::juce_wchar FIRST_PRINTABLE = 0x20;
constexpr juce::juce_wchar DELETE_CHARACTER = 0x7f;
constexpr const char* TRASH_FOLDER = "Trash";

juce::XmlElement::TextFormat file_format()
{
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    format.lineWrapLength = WRAP_COLUMNS;
    return format;
}
}  // namespace

bool is_safe_file_name(const juce::String& name)
{
    // None of these holds a refused character, so the loop would let them through, though "." and
    // ".." name the folder itself and its parent.
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (auto character : name)
        if (character < FIRST_PRINTABLE || character == DELETE_CHARACTER || character == '/' || character == '\\')
            return false;
    return true;
}

bool write_xml_safely(const juce::XmlElement& document, const juce::File& target)
{
    return write_text_safely(document.toString(file_format()), target);
}

bool write_text_safely(const juce::String& text, const juce::File& target)
{
    if (!target.getParentDirectory().createDirectory())
        return false;
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the rename, which Windows can refuse on an open
        // file. On an early return the temporary's destructor deletes it and the target stays as
        // it was.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk() || !out.writeText(text, false, false, nullptr))
            return false;
        // Buffered bytes may fail only on their way to disk, so the status is asked after the
        // flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

std::unique_ptr<juce::XmlElement> read_xml(const juce::File& file)
{
    return read_xml_within_limits(file);
}

juce::StringArray file_names_in(const juce::File& folder, const juce::String& pattern)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, pattern))
        // Hidden files are the temporaries of writes that never finished.
        if (!file.getFileName().startsWith("."))
            names.add(file.getFileNameWithoutExtension());
    names.sortNatural();
    return names;
}

juce::String unique_name(const juce::String& name, const std::function<juce::File(const juce::String&)>& file_for)
{
    juce::String candidate = name;
    // With "Blue" and "Blue - 1" taken, this stops at "Blue - 2": each suffix goes onto the
    // original name, not onto the last candidate.
    for (int suffix = 1; file_for(candidate).exists(); ++suffix)
        candidate = name + " - " + juce::String(suffix);
    return candidate;
}

bool move_to_trash(const juce::File& file)
{
    if (!file.existsAsFile())
        return false;
    const juce::File trash = data_folder().getChildFile(TRASH_FOLDER);
    if (!trash.createDirectory())
        return false;
    // The extension is passed apart so that an added number lands before it.
    const juce::File target = trash.getNonexistentChildFile(file.getFileNameWithoutExtension(),
                                                            file.getFileExtension(), false);
    return file.moveFileTo(target);
}
}  // namespace velkora
