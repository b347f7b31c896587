// The generic URI syntax: checking an address and percent-encoding text into one.
#pragma once

#include <string>
#include <string_view>

namespace qozvar {

enum class UrlForm {
  kInvalid,   // not a URI reference: blanks, controls, non-ASCII, bad "%" escapes, ...
  kRelative,  // a relative reference, which names nothing without a base address
  kAbsolute,  // scheme ":" ...
};

UrlForm ClassifyUrl(std::string_view text);

// Every byte outside ALPHA DIGIT - . _ ~ ! $ & ' ( ) * + , ; = : @ / ? becomes "%XX": the
// characters a query may hold, so an address that is only damaged by blanks or non-ASCII
// characters keeps its structure.
std::string PercentEncodeForQuery(std::string_view text);

}  // namespace qozvar
