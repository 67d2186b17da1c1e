#pragma once

#include <QString>

namespace corvane {

// Free text as people paste it into a note: a link of 92 characters whose
// last 64 hold no place to break a line, and an ID of 131 with none at all.
inline QString longLink()
{
    return QStringLiteral("https://files.example.org/d/"
                          "TxNVIBMQjjXX11Z0U9US9oGW740Z5qPeItXpm2tZRkLi8e4SO0Sn7S1a0vcTg4eV");
}

inline QString longId()
{
    return QStringLiteral("0B7xQ2mVvR4kZcTxNVIBMQjjXX11Z0U9US9oGW740Z5qPeItXpm2tZRkLi8e4SO0Sn"
                          "7S1a0vcTg4eV9TR1BLKR5jGv9iXvt8p6Sr1ESMSVYtgoEV0TofzOqSf1K01UWSli0");
}

} // namespace corvane
