// The local time as the review's records keep it: yyyy-mm-dd hh:mm:ss.
#pragma once

#include <string>

std::string ReviewTime();
