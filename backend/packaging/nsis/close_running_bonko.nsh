; Included by the installer CPack makes on Windows (backend/packaging/cpack.cmake).
;
; Closes the user's running Bonko before files are replaced or removed: the
; installer and the uninstaller would otherwise fail on bonko.exe and the Qt
; libraries it holds open. A running Bonko is recognised by its hidden
; "BonkoUsbListener" window (platform/win32/device_watcher.cpp), which
; only this program creates and which lives in the user's own session. Closing
; its windows only hides them, so the user is asked first, and the running Bonko
; is then asked to quit the way its tray menu's Quit does (`bonko.exe --quit`,
; which waits until it has ended, its page's storage written). Only if that
; fails are the user's bonko.exe processes, with the web engine's processes they
; started, ended by force.

!include LogicLib.nsh

!macro BonkoCloseRunning
  FindWindow $0 "BonkoUsbListener"
  ${If} $0 <> 0
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION \
      "Bonko is running. It will be closed to continue." /SD IDOK IDOK +2
    Abort
    ${If} ${FileExists} "$INSTDIR\bin\bonko.exe"
      nsExec::Exec '"$INSTDIR\bin\bonko.exe" --quit'
      Pop $2
    ${EndIf}
    FindWindow $0 "BonkoUsbListener"
    ${If} $0 <> 0
      ReadEnvStr $1 USERNAME
      nsExec::Exec 'taskkill /F /T /IM bonko.exe /FI "USERNAME eq $1"'
      Pop $2
    ${EndIf}
    ; Wait (up to 10 s) until the window is gone with its process.
    StrCpy $2 0
    ${DoWhile} $2 < 40
      Sleep 250
      FindWindow $0 "BonkoUsbListener"
      ${IfThen} $0 = 0 ${|} ${ExitDo} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    ; The web engine's processes end when their parent has gone.
    Sleep 1000
  ${EndIf}
!macroend
