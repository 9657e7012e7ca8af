// mhosp-sql's account commands: DB user|role|org ... and DB log logins, over engine::Accounts.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DataPacket.h"

namespace engine {
class Connection;
}

// Bad words or options: the tool prints the usage with it.
class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

using PrintRows = std::function<void(const TDataPacket&)>;

// `args` from the command word on ("user", "add", "2001", "--name", ...).
int RunAccountCommand(engine::Connection& db, const std::vector<std::string>& args, const PrintRows& print);
// A new password: twice without echo from a terminal, else one line of standard input.
std::string ReadNewPassword();
