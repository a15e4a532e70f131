; Included by the installer CPack makes on Windows (backend/packaging/cpack.cmake).
;
; Closes the user's running Bonko before files are replaced or removed: the
; installer and the uninstaller would otherwise fail on bonko.exe and the Qt
; libraries it holds open. A running Bonko is recognised by its hidden
; "BonkoUsbListener" window (platform/win32/device_watcher.cpp), which
; only this program creates and which lives in the user's own session. Bonko
; has no quit request from outside, and closing its windows only hides them, so
; the user is asked first and the user's bonko.exe processes, with the web
; engine's processes they started, are then ended. The page's settings are
; written by the engine as they change, so little if anything is lost.

!include LogicLib.nsh

!macro BonkoCloseRunning
  FindWindow $0 "BonkoUsbListener"
  ${If} $0 <> 0
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION \
      "Bonko is running. It will be closed to continue." /SD IDOK IDOK +2
    Abort
    ReadEnvStr $1 USERNAME
    nsExec::Exec 'taskkill /F /T /IM bonko.exe /FI "USERNAME eq $1"'
    Pop $2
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
