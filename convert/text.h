#pragma once

#include <string>
#include <string_view>

// Unicode text of the user's becoming code page 932 for the conversion, with
// the failures the conversion reports.
namespace korvel::cp932 {

// As Encode, for the database name: throws ConvertError when the text is not
// valid UTF-8, or names the first character that does not fit.
std::string FromUtf8(std::string_view utf8);

// A database name taken from a file name's bytes: UTF-8 as this system writes
// file names, or else, when they are not UTF-8 but are code page 932 (a list
// unpacked from a Windows archive), those bytes as they stand.
std::string FromFileName(std::string_view name);

}  // namespace korvel::cp932
