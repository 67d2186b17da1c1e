#pragma once

class QWidget;

namespace corvane {

class LocalStore;
struct ProfileRecord;

// Opens the "Edit profile" dialog over the context's navigator and saves
// the profile when the user confirms; a new height is also recorded as a
// "Height" reading. Returns whether the profile was saved. Store failures
// propagate to the caller.
bool showEditProfileDialog(QWidget *context, const ProfileRecord &profile, LocalStore &store);

} // namespace corvane
