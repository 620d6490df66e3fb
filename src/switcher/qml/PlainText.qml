import QtQuick

// Every text the views draw. Titles, names and addresses come from other programs and
// web pages: they are shown as they are, never read as markup (Text's default guesses
// rich text, which would draw tags and fetch images).
Text {
    textFormat: Text.PlainText
}
