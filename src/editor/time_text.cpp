// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/time_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace sonvira {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits, with a fraction when `fraction` allows it; the value in `out`. The fraction
// follows a point or, as German and many other languages write it, a comma.
bool ReadNumber(std::string field, bool fraction, double& out) {
    size_t i = 0;
    while (i < field.size() && IsDigit(field[i])) ++i;
    if (i == 0) return false;
    if (i < field.size()) {
        if (!fraction || (field[i] != '.' && field[i] != ',') || i + 1 == field.size()) return false;
        field[i] = '.';
        for (++i; i < field.size(); ++i)
            if (!IsDigit(field[i])) return false;
    }
    const auto r = std::from_chars(field.data(), field.data() + field.size(), out);
    return r.ec == std::errc() && std::isfinite(out);
}

}  // namespace

ParsedTime ParseTimeText(const std::string& text) {
    const size_t b = text.find_first_not_of(" \t");
    const auto refuse = [](Text why) { return ParsedTime{std::nullopt, why.English(), why}; };
    if (b == std::string::npos) return refuse(Message("no time given"));
    const size_t e = text.find_last_not_of(" \t");
    const std::string t = text.substr(b, e - b + 1);
    const auto bad = [&] { return refuse(Message("expected a time as h:m:s.mmm, got '%1'", t)); };

    std::vector<std::string> fields(1);
    for (char c : t) {
        if (c == ':') fields.emplace_back();
        else fields.back() += c;
    }
    if (fields.size() > 3) return bad();
    std::vector<double> v(fields.size());
    for (size_t k = 0; k < fields.size(); ++k)
        if (!ReadNumber(fields[k], k + 1 == fields.size(), v[k])) return bad();
    const size_t n = v.size();
    if (n >= 2 && v[n - 1] >= 60) return refuse(Message("the seconds must be below %1 in '%2'", 60, t));
    if (n == 3 && v[1] >= 60) return refuse(Message("the minutes must be below %1 in '%2'", 60, t));
    double seconds = 0;
    for (double x : v) seconds = seconds * 60 + x;
    return {seconds, {}, {}};
}

std::optional<int64_t> TimeToFrames(double seconds, int32_t rate) {
    const double f = std::nearbyint(seconds * rate);
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(f >= 0 && f <= 2147483647.0)) return std::nullopt;
    return static_cast<int64_t>(f);
}

std::string FormatTimeText(double seconds, int decimals) {
    if (!std::isfinite(seconds) || seconds < 0) return "-";
    decimals = std::clamp(decimals, 3, 9);
    const double scale = std::pow(10.0, decimals);
    const double units = std::nearbyint(seconds * scale);
    if (!(units < 9.2e18)) return "-";
    const auto total = static_cast<int64_t>(units);
    const auto perSecond = static_cast<int64_t>(scale);
    const int64_t whole = total / perSecond, frac = total % perSecond;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%0*lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60), decimals,
                  static_cast<long long>(frac));
    return buf;
}

}  // namespace sonvira
