// A page has no pictures folder: its screenshot key downloads the picture
// (web_backend.cpp).
#include "platform/user_folders.h"

namespace plat {

std::string XdgPicturesAnswer() { return {}; }

}  // namespace plat
