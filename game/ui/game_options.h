#pragma once
// The link between the options window and the application: the window changes the display mode and
// asks the application to apply the option variables at once, without including the application.
//
// The application registers itself at start and takes itself back at its end; until then the window
// sees no host, keeps its choices in the variables only and switches nothing.

// What the options window asks of the application: the display mode and applying the option variables.
class GameOptionsHost {
  public:
    virtual ~GameOptionsHost() = default;
    virtual bool IsWindowed() const = 0;
    virtual void SetWindowed(bool windowed) = 0;
    // Applies @OptionBGM, @OptionSFX, @OptionVoice and @OptionMessage (GameApplication::ApplyOptions).
    virtual void ApplyGameOptions() = 0;
};

// The application (not owned); null takes it back.
void RegisterGameOptionsHost(GameOptionsHost* host);
GameOptionsHost* GetGameOptionsHost();
// ApplyGameOptions of the registered host; nothing without one.
void ApplyGameOptions();
