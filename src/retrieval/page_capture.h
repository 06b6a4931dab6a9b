// The page capture: fetches one gage's page through the download window and stores its text
// in the temporary page file, where the discharge file reader picks it up.
#pragma once

#include <string>

namespace durv {

// On return either the file holds the page text, or errorFlag is True (the gage was given up
// or the capture failed), or g_blnCancel is True; in the last two cases this call did not
// write the file. errorFlag is never set to False here. No failure is passed on; when the
// caller gives `failure`, it receives the reason in words when errorFlag is set.
void DownloadGageData(const std::string& url, const std::string& tempPath, std::string siteNumber, bool& errorFlag,
                      std::string* failure = nullptr);

}  // namespace durv
