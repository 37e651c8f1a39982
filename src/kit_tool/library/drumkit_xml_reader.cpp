// The drumkit.xml reader. Elements are matched by their local name, so that a kit written
// with a prefixed namespace (h2:instrument) reads like one without.
#include "kit_tool/library/drumkit_xml_reader.h"

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>
#include <string>

#include "kit_tool/kit_error.h"
#include "kit_tool/library/library_paths.h"
#include "text/printable.h"

namespace {

// The part after the first colon, so "h2:instrument" gives "instrument"; a name without a colon
// comes back whole. The view points into the document's storage and must not outlive it.
std::string_view local_name(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The first child element of that local name, or a null node. pugixml answers a null node's
// children and text with nothing, so calls can be chained without a check.
pugi::xml_node child(const pugi::xml_node& parent, std::string_view name)
{
    for (const pugi::xml_node& c : parent.children())
        if (c.type() == pugi::node_element && local_name(c) == name) return c;
    return {};
}

// " kick.wav\n" has first 1 and last 8 and gives the 8 characters from one to the other. A missing
// element and one holding only blanks both give an empty string.
std::string trimmed_text(const pugi::xml_node& node)
{
    std::string text = node.text().get();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A layer's velocity bound, 0 to 1; a missing or unreadable one keeps the default.
double velocity(const pugi::xml_node& layer, std::string_view name, double fallback)
{
    const double v = child(layer, name).text().as_double(fallback);
    // Text such as "nan" or "inf" reads as a number that the clamp would turn into 0 or 1, so it
    // takes the fallback; 1.5 becomes 1 and -0.2 becomes 0.
    return std::isfinite(v) ? std::fmin(1.0, std::fmax(0.0, v)) : fallback;
}

// Reads one text: parse does not reset the line count, so each text needs a parser of its own. The
// path is held by reference and the text as a view, and both must outlive the parser.
class drumkit_parser {
public:
    explicit drumkit_parser(const std::filesystem::path& file) : file_(file) {}

    sample_library parse(std::string_view text)
    {
        text_ = text;
        // The XML parser takes a NUL for the end of the text and would put its complaint there.
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
            throw kit_error(quoted() + " holds a NUL byte at byte " + std::to_string(nul) + " (line " +
                            std::to_string(line_at(nul)) +
                            "), which no XML file holds; the file is damaged: install or download the kit again.");
        pugi::xml_document document;
        // load_buffer parses a copy of its own, so text_ keeps the line breaks that line_at
        // counts.
        const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
        if (!result)
            throw kit_error(quoted() + " is not well-formed XML (" + result.description() + " at byte " +
                            std::to_string(result.offset) + ", line " +
                            std::to_string(line_at(static_cast<std::size_t>(result.offset))) +
                            "); the file may be cut short or damaged: install or download the kit again.");
        const pugi::xml_node root = document.document_element();
        if (local_name(root) != "drumkit_info")
            throw kit_error(quoted() + " is not a drumkit file: its top element is <" + printable(root.name()) +
                            ">, not <drumkit_info>; name a drumkit folder or its drumkit.xml.");

        sample_library library;
        library.format = library_format::drumkit_xml;
        library.file = file_;
        library.folder = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
        // Without an instrumentList the loop has nothing to visit, and the library comes back
        // empty, with no error.
        for (const pugi::xml_node& node : child(root, "instrumentList").children()) {
            if (node.type() != pugi::node_element || local_name(node) != "instrument") continue;
            library_instrument instrument;
            instrument.name = trimmed_text(child(node, "name"));
            // This sample has no velocity bounds of its own, so it covers the whole range. It is
            // added before the layers, wherever it stands in the element.
            if (const pugi::xml_node only = child(node, "filename")) add_sample(instrument, only, 0.0, 1.0);
            for (const pugi::xml_node& part : node.children()) {
                if (part.type() != pugi::node_element) continue;
                if (local_name(part) == "layer") add_layer(instrument, part);
                if (local_name(part) == "instrumentComponent")
                    for (const pugi::xml_node& layer : part.children())
                        if (layer.type() == pugi::node_element && local_name(layer) == "layer")
                            add_layer(instrument, layer);
            }
            // An instrument without samples is dropped, so an index into library.instruments
            // counts the kept ones: if the second of three has none, the third gets index 1.
            if (!instrument.samples.empty()) library.instruments.push_back(std::move(instrument));
        }
        return library;
    }

private:
    std::string quoted() const { return quoted_path(file_); }

    // The line of a byte of the text, counted on from the last asked for: the readers ask in
    // document order, so the whole count stays one pass.
    std::size_t line_at(std::size_t offset)
    {
        offset = std::min(offset, text_.size());
        if (offset < counted_to_) {
            counted_to_ = 0;
            line_ = 1;
        }
        for (; counted_to_ < offset; ++counted_to_)
            if (text_[counted_to_] == '\n') ++line_;
        return line_;
    }

    void add_layer(library_instrument& instrument, const pugi::xml_node& layer)
    {
        const pugi::xml_node file = child(layer, "filename");
        if (file) add_sample(instrument, file, velocity(layer, "min", 0.0), velocity(layer, "max", 1.0));
    }

    void add_sample(library_instrument& instrument, const pugi::xml_node& file, double low, double high)
    {
        const std::string written = trimmed_text(file);
        if (written.empty()) return;  // an empty slot of the kit's editor
        // offset_debug gives -1 where it knows no offset; without the bound of 0 the cast would
        // make that a huge number, and line_at would name the last line.
        const std::size_t line = line_at(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, file.offset_debug())));
        // A file name with a NUL (as &#0; cannot write it, only a damaged file) names no file.
        const std::optional<std::filesystem::path> path = library_path(written);
        if (!path)
            throw kit_error(quoted() + " line " + std::to_string(line) + ": the instrument '" +
                            printable(instrument.name) + "' names the sample '" + printable(written) +
                            "', which no file name can be; the file is damaged: install or download the kit again.");
        library_sample sample;
        sample.file = *path;
        sample.listed_in = file_;
        sample.line = line;
        // Bounds written the wrong way round are swapped: min 0.8 and max 0.3 give 0.3 to 0.8.
        sample.low_velocity = std::fmin(low, high);
        sample.high_velocity = std::fmax(low, high);
        instrument.samples.push_back(std::move(sample));
    }

    const std::filesystem::path& file_;
    std::string_view text_;
    std::size_t counted_to_ = 0;
    std::size_t line_ = 1;
};

}  // namespace

sample_library parse_drumkit_xml(std::string_view text, const std::filesystem::path& xml_file)
{
    return drumkit_parser(xml_file).parse(text);
}
