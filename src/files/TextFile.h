#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A text file's bytes as the subject: UTF-8, with or without a byte-order
// mark, or UTF-16 in either byte order with its mark. Line breaks become
// LF, as the boxes hold them (a CR LF file reads as a paste of it would).
struct DecodedTextFile {
    std::u16string text;
    // Empty when the bytes read as text; else why not.
    std::string problem;
};

DecodedTextFile DecodeTextFile(std::string_view bytes);

// The box's text as the file Save String As writes: UTF-8, no mark.
std::string EncodeTextFile(std::u16string_view text);
