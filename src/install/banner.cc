/*
 * Prints a fixed banner of five lines in order, each as one unit of output, with two rule lines
 * around the contact lines taken from configure-time macros.
 */
#include "install/banner.h"

#include <string_view>

#include "core/output.h"
// Generated at configure time from the SUMBOX_MAKER_* cache variables.
#include "sumbox_maker.h"

namespace {

constexpr std::string_view kRule = "----------------------------------------\n";
constexpr std::string_view kLines[] = {
    "welcome to our website " SUMBOX_MAKER_WEBSITE "\n",
    kRule,
    "腾讯扣扣：" SUMBOX_MAKER_IM_NUMBER "\n",
    "电子邮箱：" SUMBOX_MAKER_EMAIL "\n",
    kRule,
};

}  // namespace

void AuthorInformation() {
  for (std::string_view line : kLines) output::PrintUnit(line);
}
