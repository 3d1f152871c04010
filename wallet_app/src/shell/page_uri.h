// Telling the page's own address from every other one.
#ifndef WALLET_SHELL_PAGE_URI_H_
#define WALLET_SHELL_PAGE_URI_H_

#include <string>

namespace wallet {

// The "file:" URI of the absolute path `path`. Empty when `path` is not
// absolute.
std::string file_uri(const std::string& path);

// True when `uri` is the page `index_path`: a "file:" URI without a host
// other than "localhost", without a query, whose decoded path is exactly
// `index_path`; a fragment ("#...") is ignored. False for nullptr and every
// other URI.
bool is_page_uri(const char* uri, const std::string& index_path);

// True for "about:blank" and "about:srcdoc", the inert documents of frames
// the page makes itself; they have no address of their own to load.
bool is_inert_frame_uri(const char* uri);

}  // namespace wallet

#endif  // WALLET_SHELL_PAGE_URI_H_
