/*
 * Formats the system clock's current time in the machine's local zone as 19 characters plus the
 * terminator.
 */
#include "pay/uReviewTime.h"

#include <chrono>
#include <ctime>

std::string ReviewTime()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[20];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
