/*
 * Prints five contact lines, joined at compile time from configured maker values, as separate
 * units, and stops at the first line that cannot be written.
 */
#include "banner/maker_banner.h"

#include <string_view>

// Generated at configure time from the SUMBOX_MAKER_* cache variables.
#include "sumbox_maker.h"

namespace sumbox {
namespace {

constexpr std::string_view kWebsite = "welcome to our website " SUMBOX_MAKER_WEBSITE "\n";
constexpr std::string_view kRule = "----------------------------------------\n";
constexpr std::string_view kMessaging = "腾讯扣扣：" SUMBOX_MAKER_IM_NUMBER "\n";
constexpr std::string_view kEmail = "电子邮箱：" SUMBOX_MAKER_EMAIL "\n";
// Print order: the rule line appears twice, once after the website line and once at the end.
constexpr std::string_view kLines[] = {kWebsite, kRule, kMessaging, kEmail, kRule};

}  // namespace

Status PrintMakerBanner(Output& out) {
  for (std::string_view line : kLines) {
    if (Status status = out.PrintUnit(line); !status.ok()) return status;
  }
  return {};
}

}  // namespace sumbox
