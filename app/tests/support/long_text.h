#pragma once

#include <QString>
#include <QStringList>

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

// Names as a household writes them, each with a word wider than the column
// a row of buttons leaves beside it in a narrow card, yet narrower than the
// card: they must wrap between words, never inside one.
inline QStringList longMedicineNames()
{
    return { QStringLiteral("Levothyroxine"), QStringLiteral("Cholecalciferol"),
             QStringLiteral("Metformin Hydrochloride"), QStringLiteral("Atorvastatin") };
}

// A medicine of another form, whose name no dictionary knows.
inline QString longSyrupName()
{
    return QStringLiteral("Zorblaxamol");
}

inline QString longPersonName()
{
    return QStringLiteral("Venkatalakshmi Ramachandran-Subramaniam");
}

inline QString longHabitName()
{
    return QStringLiteral("Evening walk around the lake with the dog, then the knee stretches the "
                          "physiotherapist showed at the last visit, ten of each");
}

inline QString longTestName()
{
    return QStringLiteral("Glycosylated Haemoglobin (HbA1c), Whole Blood");
}

inline QString longDoctorName()
{
    return QStringLiteral("Dr Chandrasekharan Venkataraghavan");
}

} // namespace corvane
