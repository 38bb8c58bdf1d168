#include "WebSiteURL.h"

std::string WebSiteURL(std::string_view address) {
  if (address.empty())
    return "";
  // Unsigned, so that bytes from 0x80 up (UTF-8) do not compare as negative and pass.
  for (unsigned char c : address) {
    if (c <= ' ' || c == 0x7f)
      return "";
  }
  if (address.starts_with("https://") || address.starts_with("http://"))
    return std::string(address);
  return "https://" + std::string(address);
}
