#pragma once

class QWidget;

namespace corvane {

class LocalStore;
struct ProfileRecord;

// Opens the "Edit profile" dialog over the context's navigator and saves
// the profile when the user confirms; a new height is also recorded as a
// "Height" reading. A failed save shows "Could not save the profile: …" and
// keeps the dialog open. Returns whether the profile was saved.
bool showEditProfileDialog(QWidget *context, const ProfileRecord &profile, LocalStore &store);

} // namespace corvane
