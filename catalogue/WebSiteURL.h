// The address of a record's web site as the URL that is opened: by the window
// when the record is chosen, and as the link of the HTML export.
#ifndef MORVANE_CATALOGUE_WEBSITEURL_H
#define MORVANE_CATALOGUE_WEBSITEURL_H

#include <string>
#include <string_view>

// "https://" in front unless the address begins with "http://" or "https://"
// already; empty when it is no address (empty, or with spaces or control
// bytes).
std::string WebSiteURL(std::string_view address);

#endif
