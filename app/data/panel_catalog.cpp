/*
 * Holds the built-in lab panels and the tests in them, with codes, names, units and optional short
 * names. A small helper builds each test from literals, and the whole list is made on first
 * request and then shared. A test's subtitle falls back to its code when it has no usable short
 * name.
 */
#include "data/panel_catalog.h"

#include "text_util.h"

namespace corvane {

QString ParamDef::subtitleCode() const
{
    // A short name of only spaces counts as missing. Haemoglobin shows "HB", while Platelets has
    // no short name and shows its code "plt".
    const QString shortText = shortName ? trim(*shortName) : QString();
    return shortText.isEmpty() ? code : shortText;
}

namespace {

ParamDef param(const char *code, const char *name, const char16_t *unit, const char *shortName = nullptr)
{
    // Code, name and short name are read as Latin-1, so UTF-8 text beyond ASCII would come out
    // garbled in them. The unit is UTF-16 because some units need characters such as the micro
    // sign or a superscript two. A null short name is stored as none, not as an empty text.
    return {
        .code = QLatin1String(code),
        .name = QLatin1String(name),
        .canonicalUnit = QString::fromUtf16(unit),
        .shortName = shortName ? std::optional(QString(QLatin1String(shortName))) : std::nullopt,
    };
}

QList<PanelDef> makeBuiltInPanels()
{
    // Each entry gives the panel's code, its name and its tests, in that order. No test code
    // occurs twice across the panels, so a code points to one test; keep that when adding one.
    // Panel and test codes may coincide, though: "iron" is both a panel and the serum iron test in
    // it.
    return {
        { QStringLiteral("lipid"),
          QStringLiteral("Lipid Profile"),
          {
              param("tc", "Total Cholesterol", u"mg/dL"),
              param("ldl", "LDL Cholesterol", u"mg/dL"),
              param("hdl", "HDL Cholesterol", u"mg/dL"),
              param("vldl", "VLDL Cholesterol", u"mg/dL"),
              param("tg", "Triglycerides", u"mg/dL"),
              param("non_hdl", "Non-HDL Cholesterol", u"mg/dL"),
          } },
        { QStringLiteral("cbc"),
          QStringLiteral("Complete Blood Count"),
          {
              param("hb", "Haemoglobin", u"g/dL", "HB"),
              param("rbc", "Red blood cell count", u"10^6/\u00b5L", "RBC"),
              param("wbc", "Total leucocyte count", u"10^3/\u00b5L", "WBC"),
              param("plt", "Platelets", u"10^3/\u00b5L"),
              param("hct", "Haematocrit (PCV)", u"%", "HCT"),
          } },
        { QStringLiteral("diabetes"),
          QStringLiteral("Diabetes Panel"),
          {
              param("glu_f", "Glucose Fasting", u"mg/dL"),
              param("glu_pp", "Glucose Postprandial", u"mg/dL"),
              param("hba1c", "Glycated haemoglobin", u"%", "HbA1c"),
          } },
        { QStringLiteral("thyroid"),
          QStringLiteral("Thyroid Profile"),
          {
              param("tsh", "Thyroid-stimulating hormone", u"\u00b5IU/mL", "TSH"),
              param("ft4", "Thyroxine (free)", u"ng/dL", "Free T4"),
              param("ft3", "Triiodothyronine (free)", u"pg/mL", "Free T3"),
          } },
        { QStringLiteral("lft"),
          QStringLiteral("Liver Function Test"),
          {
              param("alt", "Alanine aminotransferase", u"U/L", "ALT"),
              param("ast", "Aspartate aminotransferase", u"U/L", "AST"),
              param("bil_t", "Bilirubin Total", u"mg/dL"),
              param("alp", "Alkaline Phosphatase", u"U/L"),
          } },
        { QStringLiteral("kft"),
          QStringLiteral("Kidney Function Test"),
          {
              param("creat", "Creatinine", u"mg/dL"),
              param("urea", "Urea", u"mg/dL"),
              param("egfr", "eGFR", u"mL/min/1.73m\u00b2"),
              param("uric", "Uric Acid", u"mg/dL"),
          } },
        { QStringLiteral("vitamins"),
          QStringLiteral("Vitamins"),
          {
              param("vitd", "Vitamin D (25-OH)", u"ng/mL"),
              param("b12", "Vitamin B12", u"pg/mL"),
              param("folate", "Folate", u"ng/mL"),
          } },
        { QStringLiteral("iron"),
          QStringLiteral("Iron Studies"),
          {
              param("iron", "Serum Iron", u"\u00b5g/dL"),
              param("ferritin", "Ferritin", u"ng/mL"),
              param("tibc", "TIBC", u"\u00b5g/dL"),
          } },
        { QStringLiteral("electrolytes"),
          QStringLiteral("Electrolytes"),
          {
              param("na", "Sodium", u"mmol/L"),
              param("k", "Potassium", u"mmol/L"),
              param("cl", "Chloride", u"mmol/L"),
          } },
    };
}

} // namespace

const QList<PanelDef> &builtInPanels()
{
    // The static is initialised once, even when several threads make the first call. Callers get a
    // reference to this one const list, which stays valid until static objects are destroyed at
    // program exit.
    static const QList<PanelDef> panels = makeBuiltInPanels();
    return panels;
}

} // namespace corvane
