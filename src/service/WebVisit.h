#pragma once

#include <string>

namespace vmp::service {

// One request to a web page: who is visiting and in which language.
struct WebVisit {
    std::string idHash;    // the session cookie's hash in the store
    std::string csrf;      // the token every form of this session carries
    long long userId = 0;  // 0: not signed in
    bool english = false;
    std::string target;  // this page's path and query, for the language link

    bool signedIn() const { return userId > 0; }
};

}  // namespace vmp::service
