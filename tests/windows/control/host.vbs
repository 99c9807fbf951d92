' SPDX-License-Identifier: Apache-2.0
' A script host of the installed control, run by tests/windows/msi.sh through "cscript //B":
'
'   cscript //B host.vbs FOLDER ANSWERS [RELEASE]
'
' creates the control by its ProgID, sets Verzeichnis to FOLDER (the install folder, with its
' trailing backslash), Temp, BildInit and BildShow, and writes what it reads back, one
' "name=value" line each, to the file ANSWERS in the temporary folder that HKCU\Environment
' names. With RELEASE it then holds the control until a file of that name appears in the
' same folder, and uses it once more. A failing call is written as "name=error NUMBER".
Option Explicit
Dim sh, fso, temp, out, c, waited
Set sh = CreateObject("WScript.Shell")
Set fso = CreateObject("Scripting.FileSystemObject")
' On Windows the value holds %USERPROFILE%; Wine writes it expanded, and its expansion
' would keep the terminating null character.
temp = sh.RegRead("HKCU\Environment\TEMP")
If InStr(temp, "%") > 0 Then temp = Replace(sh.ExpandEnvironmentStrings(temp), Chr(0), "")
Set out = fso.CreateTextFile(temp & "\" & WScript.Arguments(1), True)

Sub Answer(name, value)
  If Err.Number <> 0 Then
    out.WriteLine name & "=error " & Err.Number
    Err.Clear
  Else
    out.WriteLine name & "=" & value
  End If
End Sub

On Error Resume Next
Set c = CreateObject("Ver2.Ver2")
Answer "created", TypeName(c)
c.Verzeichnis = WScript.Arguments(0)
Answer "Verzeichnis", c.Verzeichnis
c.Temp = 2
Answer "Temp", c.Temp
c.BildInit = True
Answer "BildInit", c.BildInit
c.BildShow = True
Answer "BildShow", c.BildShow
If WScript.Arguments.Count > 2 Then
  Answer "held", "yes"
  out.Close
  Set out = fso.OpenTextFile(temp & "\" & WScript.Arguments(1), 8)
  ' Wine's script host has no WScript.Sleep: each round waits for a short-lived process
  ' instead. The count is a guard against hanging, not a measure of time: the test releases
  ' the host long before.
  waited = 0
  Do While Not fso.FileExists(temp & "\" & WScript.Arguments(2)) And waited < 3000
    sh.Run "cmd.exe /c exit", 0, True
    waited = waited + 1
  Loop
  Err.Clear
  c.Temp = 5
  Answer "Temp after", c.Temp
End If
Set c = Nothing
Answer "released", "yes"
out.Close
