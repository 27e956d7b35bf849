# Installs the scanner on the created device ($handset, $bin, $work set by the sourcing
# script) with a signature database of two samples made by kvsig: the EICAR test file and
# a harmless text. The samples stay in $work (eicar.com, sample2.txt) for the script to plant.
product='\Program Files\Tarvel\Sentrix\'
printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$work/eicar.com"
printf '%s' 'Tarvel Sentrix harmless test sample number two.' >"$work/sample2.txt"
"$bin/kvsig" build --out "$work/db" EICAR.Test.File="$work/eicar.com" Tarvel.Test.Sample="$work/sample2.txt" >/dev/null
for file in "$bin/KivCE.exe" "$bin/KvLog.dll" "$bin/KivCE.htm" "$work/db/TarvelDb.dat" "$work/db/TarvelDbInfo.dat"; do
  "$handset" push "$file" "$product"
done
